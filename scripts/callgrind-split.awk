# SPDX-License-Identifier: MIT
#
# Reads a callgrind output file and prints "total calls sim":
#   total  the instructions counted (the file's totals),
#   calls  how many times the function named by -v count_fn (its name up to
#          the first "(") was called,
#   sim    the instructions of every call from outside the host simulator
#          (src/platform/sim/) into it, what it called included: the work the
#          simulator does in place of the camera's driver, files and clock.
# Names and files may be compressed ("fn=(12) name" once, then "fn=(12)").
function resolve(kind, text,    id, name) {
    if (match(text, /^\([0-9]+\)/)) {
        id = substr(text, 2, RLENGTH - 2)
        name = substr(text, RLENGTH + 2)
        if (name != "") names[kind, id] = name
        return names[kind, id]
    }
    return text
}
function is_sim(file) { return file ~ /platform\/sim\// }
BEGIN { calls = 0; sim = 0; total = 0 }
/^(summary|totals):/ { if (total == 0) total = $2; next }
/^fl=/ { file = resolve("fl", substr($0, 4)); next }
/^(fi|fe)=/ { resolve("fl", substr($0, 4)); next }
/^fn=/ { resolve("fn", substr($0, 4)); fn_file = file; callee_file = ""; next }
/^(cfi|cfl)=/ { callee_file = resolve("fl", substr($0, 5)); next }
/^cfn=/ {
    callee = resolve("fn", substr($0, 5))
    sub(/\(.*/, "", callee)
    if (callee_file == "") callee_file = fn_file
    next
}
/^calls=/ {
    split(substr($0, 7), c, " ")
    if (callee == count_fn) calls += c[1]
    pending = is_sim(callee_file) && !is_sim(fn_file)
    getline
    if (pending) sim += $2
    callee_file = ""
    next
}
END { printf "%d %d %d\n", total, calls, sim }
