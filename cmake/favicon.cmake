# The public favicon service that site icons come from: it answers a GET of
# "/ip3/<host>.ico" with that host's icon. Tests point the service at a server of their own.
set(MIRELO_FAVICON_SERVICE_URL "https://icons.duckduckgo.com" CACHE STRING
    "Base address of the favicon service (HTTPS); empty: no site icons")
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/Services/FaviconService.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS MIRELO_FAVICON_SERVICE_URL="${MIRELO_FAVICON_SERVICE_URL}")
