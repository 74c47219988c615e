# Su Windows il gioco si distribuisce come zip: il programma, il dizionario accanto a lui
# (il programma lo cerca nella cartella di lavoro, che con un doppio clic e' la sua),
# la licenza e le istruzioni, con gli a capo di Windows.
configure_file(data/LEGGIMI.txt LEGGIMI.txt NEWLINE_STYLE CRLF)
install(TARGETS impiccato RUNTIME DESTINATION .)
install(FILES data/vocab_IT.diz "${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.txt" DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "impiccato-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
include(CPack)
