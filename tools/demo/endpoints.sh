# write_endpoints FILE URL [ANCHOR_PEM]: a skin's configure/endpoints.xml
# that sends every service to URL and, when given, trusts ANCHOR_PEM's
# signing CA. Shared by the demo and the benchmarks that make stubs.
write_endpoints() {
    {
        echo "<Endpoints>"
        for name in update_server update_server_china product_alert log_upload log_service \
                    base_url_file_site analytics_collector analytics_test_collector ga4_collection \
                    support_service geolocation; do
            echo "  <Endpoint name=\"$name\" url=\"$2\"/>"
        done
        if [ -n "${3:-}" ]; then echo "  <SigningAnchor>$(cat "$3")</SigningAnchor>"; fi
        echo "</Endpoints>"
    } >"$1"
}
