# cmake -DSOURCE=<folder> -DDEST=<folder> -P BundleWhisper.cmake
# Copies whisper-cli and its shared libraries, as tools/setup-whisper built
# them, into the bundle's bin/; without a build it does nothing (the program
# then finds whisper-cli elsewhere or reports it missing). Unchanged files are
# skipped, so the step costs nothing on most builds.
if(EXISTS "${SOURCE}/whisper-cli")
  file(GLOB files LIST_DIRECTORIES false "${SOURCE}/whisper-cli" "${SOURCE}/lib*.so*")
  file(COPY ${files} DESTINATION "${DEST}")
endif()
