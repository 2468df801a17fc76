# Writes OUTPUT, the C++ source of the run page's pieces, from PAGE (page.html): its text up to
# each mark becomes a text piece; "@include NAME@" becomes the text of the file NAME, looked up in
# the folders of SEARCH (a |-separated list); "@TITLE@" and "@DATA@" become the pieces that the
# page's title and its data fill when a run is written. Only page.html is searched for marks, so
# nothing an included file holds is ever taken for one.
cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" search "${SEARCH}")
file(READ "${PAGE}" page)
set(delimiter "PHYSPAGE")
set(pieces "")
set(count 0)

function(add_text text)
  if(text STREQUAL "")
    return()
  endif()
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "the page's text holds the delimiter )${delimiter}\"")
  endif()
  string(APPEND pieces "    text(R\"${delimiter}(${text})${delimiter}\"),\n")
  math(EXPR count "${count} + 1")
  set(pieces "${pieces}" PARENT_SCOPE)
  set(count ${count} PARENT_SCOPE)
endfunction()

set(rest "${page}")
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "@" at)
  if(at EQUAL -1)
    add_text("${rest}")
    break()
  endif()
  string(SUBSTRING "${rest}" 0 ${at} before)
  add_text("${before}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  if(rest MATCHES "^@TITLE@")
    string(APPEND pieces "    {PagePiece::Kind::title, {}},\n")
    math(EXPR count "${count} + 1")
    string(SUBSTRING "${rest}" 7 -1 rest)
  elseif(rest MATCHES "^@DATA@")
    string(APPEND pieces "    {PagePiece::Kind::data, {}},\n")
    math(EXPR count "${count} + 1")
    string(SUBSTRING "${rest}" 6 -1 rest)
  elseif(rest MATCHES "^@include ([^@\n]+)@")
    set(name "${CMAKE_MATCH_1}")
    string(LENGTH "${CMAKE_MATCH_0}" used)
    string(SUBSTRING "${rest}" ${used} -1 rest)
    set(found "")
    foreach(folder ${search})
      if(NOT found AND EXISTS "${folder}/${name}")
        set(found "${folder}/${name}")
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "the page includes ${name}, which is in none of ${search} "
                          "(scripts/setup installs the page's npm packages)")
    endif()
    file(READ "${found}" included)
    string(TOLOWER "${included}" lower)
    string(FIND "${lower}" "</script" closes)
    if(NOT closes EQUAL -1)
      message(FATAL_ERROR "${found} holds \"</script\", which would end its script element")
    endif()
    add_text("${included}")
  else()
    add_text("@")
    string(SUBSTRING "${rest}" 1 -1 rest)
  endif()
endwhile()

file(WRITE "${OUTPUT}.new"
"// Made by tools/picture/embed_page.cmake from tools/picture/page/page.html and the files it
// includes.
#include \"tools/picture/run_page.h\"

namespace phys {
namespace {

template <size_t N>
constexpr PagePiece text(const char (&chars)[N]) {
  return {PagePiece::Kind::text, std::string_view(chars, N - 1)};
}

const PagePiece k_pieces[] = {
${pieces}};

}  // namespace

std::span<const PagePiece> run_page_pieces() { return k_pieces; }

}  // namespace phys
")
# Written only when it changed, so that an unchanged page compiles nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
