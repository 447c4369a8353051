tandrel_bench(font_library LIBS tandrel_captions tandrel_color PkgConfig::FONTCONFIG)
