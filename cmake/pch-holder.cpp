// The one source of the targets that build a shared precompiled header (see zoduze_use_pch); a library
// needs at least one file to compile.
