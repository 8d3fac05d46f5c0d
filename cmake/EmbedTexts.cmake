# Wraps the string table file into a C++ raw string literal.
file(READ ${INPUT} content)
file(WRITE ${OUTPUT} "// Generated from resources/texts/en.txt; edit that file instead.\n"
  "namespace qob { extern const char* const BuiltinTextTable; }\n"
  "const char* const qob::BuiltinTextTable = R\"QOBTEXTS(${content})QOBTEXTS\";\n")
