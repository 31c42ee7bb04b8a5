# cmake -P uninstall.cmake <install_manifest.txt>: removes each file the
# install listed, then each folder of the toolkit's own left empty.
set(manifest ${CMAKE_ARGV3})
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} not found (run the install first)")
endif()
file(STRINGS "${manifest}" files)
# Folders only the toolkit uses (include/varn/..., lib/cmake/VarnToolkit,
# the examples' share/doc/libvarn-toolkit-dev, the demo package's): each
# file's, and theirs up to the first that is not one.
set(own "/(varn|VarnToolkit|varn-launcher|libvarn-toolkit-dev)(/|$)")
set(folders)
foreach(file ${files})
  if(EXISTS "$ENV{DESTDIR}${file}" OR IS_SYMLINK "$ENV{DESTDIR}${file}")
    message(STATUS "Removing $ENV{DESTDIR}${file}")
    file(REMOVE "$ENV{DESTDIR}${file}")
  endif()
  cmake_path(GET file PARENT_PATH folder)
  while(folder MATCHES "${own}")
    list(APPEND folders ${folder})
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
# Removed deepest first, if nothing else is in them.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
  file(GLOB left "$ENV{DESTDIR}${folder}/*")
  if(NOT left AND IS_DIRECTORY "$ENV{DESTDIR}${folder}")
    file(REMOVE_RECURSE "$ENV{DESTDIR}${folder}")
  endif()
endforeach()
