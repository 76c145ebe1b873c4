# Sourced by tools/wine/wow64-root and tools/wine/i386-root, inside their mount namespaces: shows
# host folders inside a runner's userland (at $userland) at their own paths. Needs die().

# Binds the named host folders at their own paths, outermost first, so that a folder
# inside another named one (a working folder inside the prefix) is reached through it.
# The userland's twin of a folder may hold only empty folders (mount points of earlier
# runs); binding over anything else would hide the userland's own files.
show_all() {
  local folder b twin bound=() folders=()
  for folder in "$@"; do
    [ -n "$folder" ] || continue
    folder="$(realpath -e "$folder" 2>/dev/null)" || die "$folder does not exist"
    folders+=("$folder")
  done
  while IFS= read -r folder; do
    [ -n "$folder" ] || continue
    for b in "${bound[@]}"; do
      case "$folder/" in "$b/"*) continue 2 ;; esac
    done
    twin="$userland$folder"
    [ -z "$(find "$twin" -mindepth 1 ! -type d -print -quit 2>/dev/null)" ] ||
      die "cannot show $folder inside the runner: the runner keeps files of its own there; use a folder elsewhere"
    mkdir -p "$twin"
    mount --bind "$folder" "$twin"
    bound+=("$folder")
  done < <(printf '%s\n' "${folders[@]}" | sort -u)
}

# The folders every runner shows: the source tree, the working folder, WINEPREFIX (made
# first when missing, so that Wine makes the prefix on the host, not in the userland),
# XAUTHORITY's folder and the colon-separated folders of the variable named by $1.
show_the_callers_folders() {
  local extra=()
  [ -z "${WINEPREFIX:-}" ] || mkdir -p "$WINEPREFIX" || die "cannot make WINEPREFIX $WINEPREFIX"
  IFS=: read -r -a extra <<<"${!1:-}"
  show_all "$(cd "$here/../.." && pwd)" "$PWD" "${WINEPREFIX:-}" "${XAUTHORITY:+$(dirname "$XAUTHORITY")}" "${extra[@]}"
}
