// Returns a constant 4 and depends on no other folder.
int extra() { return 4; }
