# cmake -DIN=FILE -DOUT=FILE [-DBOM=ON] -P CrLf.cmake: copies a text file with CR LF line
# ends (Windows's own; old Notepad shows a file of bare line feeds as one line), and with
# BOM a UTF-8 byte order mark first, by which Notepad knows UTF-8 from the ANSI code page.
# Lines that end with CR LF already keep a single CR.
file(READ "${IN}" Text)
string(REPLACE "\r\n" "\n" Text "${Text}")
string(REPLACE "\n" "\r\n" Text "${Text}")
set(Mark "")
if(BOM)
  string(ASCII 239 187 191 Mark)
endif()
file(WRITE "${OUT}" "${Mark}${Text}")
