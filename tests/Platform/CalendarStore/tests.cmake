# The interoperability test starts khal, vdirsyncer and a Radicale server on loopback.
set_tests_properties(Platform/CalendarStore/StoreInterop PROPERTIES LABELS "interop" TIMEOUT 120)
