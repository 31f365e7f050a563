# sh link_check.sh LIBRARY "DEPENDENCIES" LINK-COMMAND...: runs the link of LIBRARY's check
# (the whole library with its dependencies alone) and, when it fails, says what that means.
library=$1
dependencies=$2
shift 2
"$@" && exit 0
status=$?
echo "$library uses a symbol that none of its dependencies defines (${dependencies:-none}):" \
  "an undefined reference above leads to a library it must not use (cmake/layers.cmake)." >&2
exit $status
