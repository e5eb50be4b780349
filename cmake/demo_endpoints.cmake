# Writes the demo stub's endpoints file: the default services, and the demo
# package's signing CA as the one anchor its packages must chain to.
#   cmake -DCA=ca.pem -DOUT=endpoints.xml -P demo_endpoints.cmake
file(READ ${CA} pem)
file(WRITE ${OUT} "<Endpoints>\n  <SigningAnchor>${pem}</SigningAnchor>\n</Endpoints>\n")
