# The source folders, lowest first. A folder includes headers of the folders
# before it and of none after it, and its module links only modules of
# earlier folders (tools/check-folder-order checks both). Folders without
# sources yet keep their place in the order.
set(TANDREL_FOLDERS
  l10n core platform controls
  transcribe color audio captions timeline fx render media ai preview editor clipper
  account app)
