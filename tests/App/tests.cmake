# The process test starts the application program itself.
add_dependencies(tst_MireloProcess mirelo)
