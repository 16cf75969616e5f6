/* The extender's own wording and numbers, in one place.
   Included by the resource script (windres runs the C preprocessor over it) and by the
   C++ sources and the portable string table, so the two builds can never disagree.
   Keep this file to plain #define lines: windres understands nothing else. The version
   comes from project(VERSION), through the generated ZorbelVersion.h. */
#ifndef ZORBEL_STRINGS_H
#define ZORBEL_STRINGS_H

#include "ZorbelVersion.h"

/* String table numbers. */
#define IDS_UNKNOWN_FUNCTION   100
#define IDS_BAD_VERSION_ARG    101
#define IDS_BAD_DIMENSIONS     102
#define IDS_NO_STRING_VALUE    103
#define IDS_NO_NEW_STRING      104
#define IDS_BAD_PARAMETER      105
#define IDS_PROGRAMMING_ERROR  900
#define IDS_NO_MEMORY          913
#define IDS_TOO_MANY_BUFFERS   915
#define IDS_EXTENDER_NAME      1000
#define IDS_VERSION_NUMBER     1001

/* String table texts: every message starts with its own number, a colon and two blanks. */
#define TXT_UNKNOWN_FUNCTION   "100:  Zorbel Extender: Unknown Function."
#define TXT_BAD_VERSION_ARG    "101:  Invalid parameter for ZorbVersion"
#define TXT_BAD_DIMENSIONS     "102:  Invalid array dimensions."
#define TXT_NO_STRING_VALUE    "103:  Winbatch could not get a string value from an array."
#define TXT_NO_NEW_STRING      "104:  Winbatch could not create an array."
#define TXT_BAD_PARAMETER      "105:  Zorbel Extender: Missing or invalid parameter."
#define TXT_PROGRAMMING_ERROR  "900:  Zorbel Extender: Programming Error - Wrong return code."
#define TXT_NO_MEMORY          "913:  Unable to allocate memory."
#define TXT_TOO_MANY_BUFFERS   "915:  Unable to allocate memory: Allocated too many buffers."
#define TXT_EXTENDER_NAME      "Zorbel WIL Extender"
#define TXT_VERSION_NUMBER     ZORBEL_VERSION_NUMBER_TEXT

/* The functions' names as the table spells them (the enumeration delivers them lower-cased;
   a host that shows them to a person spells them from this list), in table order. */
#define TXT_FN_ZORBELVERSION   "ZorbelVersion"
#define TXT_FN_ARRAYSORT       "ArraySort"
#define TXT_FN_ARRAYSORTNC     "ArraySortNC"
#define TXT_FN_ARRAYDUPLICATE  "ArrayDuplicate"
#define TXT_FN_ARRAYRESIZE     "ArrayResize"
#define TXT_FN_ARRAYIZEBYTES   "ArrayizeBytes"
#define TXT_FN_ARRAYTOLIST     "ArrayToList"
#define TXT_FUNCTION_NAMES     TXT_FN_ZORBELVERSION, TXT_FN_ARRAYSORT, TXT_FN_ARRAYSORTNC, TXT_FN_ARRAYDUPLICATE, TXT_FN_ARRAYRESIZE, TXT_FN_ARRAYIZEBYTES, TXT_FN_ARRAYTOLIST

/* Version resource. The file version's major number is the version number above;
   the product version is older and deliberately different. */
#define VER_FILEVERSION        ZORBEL_FILEVERSION
#define VER_PRODUCTVERSION     10300,0,0,0
#define VER_FILEVERSION_STR    ZORBEL_RELEASE_TEXT
#define VER_PRODUCTVERSION_STR "2.01.00,  Feb. 2003"
#define VER_DESCRIPTION_STR    "Zorbel Extender"
#define VER_ORIGINALNAME_STR   "Zorbel34i.dll"
#define VER_COMMENTS_STR       "WIL extender: array sorting, duplication, resizing, splitting and joining"
#define VER_COPYRIGHT_STR      "Copyright (C) the Zorbel developers"

#endif
