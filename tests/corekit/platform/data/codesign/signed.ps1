#!/bin/sh
# Test installer of a runtime component. Records its arguments in ./installer_runs, sleeps the
# seconds in ./installer_sleep, then exits with the code in ./installer_exit (0 when missing).
echo "$@" >> installer_runs
[ -f installer_sleep ] && sleep "$(cat installer_sleep)"
exit "$(cat installer_exit 2>/dev/null || echo 0)"

# SIG # Begin signature block
# MIIF2wYJKoZIhvcNAQcCoIIFzDCCBcgCAQExDzANBglghkgBZQMEAgEFADB5Bgor
# BgEEAYI3AgEEoGswaTA0BgorBgEEAYI3AgEeMCYCAwEAAAQQH8w7YFlLCE63JNLG
# KX7zUQIBAAIBAAIBAAIBAAIBADAxMA0GCWCGSAFlAwQCAQUABCDL7EvqmlPXD7I6
# kVRooMWHRnuspUzTwfU7/MoTfUb2caCCA0cwggNDMIICK6ADAgECAhQPCGn0Xeah
# N7HQLhIA1G+OJfLgoDANBgkqhkiG9w0BAQsFADAcMRowGAYDVQQDDBFMdW1vcmEg
# VGVzdCBjYSBDQTAgFw0yNjEyMTQwNTMyNDNaGA8yMTI2MTEyMDA1MzI0M1owJTEj
# MCEGA1UEAwwaTHVtb3JhIFRlc3QgUHVibGlzaGVyIChjYSkwggEiMA0GCSqGSIb3
# DQEBAQUAA4IBDwAwggEKAoIBAQDgicZq/NmaF5ga9cCwDWY26fjRuhUKIi+4kjzD
# VstEmqgha72bqnX+Cr5NE8wipS97L6qqwXU7gdIzZ9xAI2pWN20yE/xmc4NvjfEB
# d+mRmdvrXC13WzysY70tWPWz1iQOrqoBNtRt5msC0jCpTgpc8xrGuupxen29j+yw
# gdu5aWqylF6XzT0VXY+yBxMCiEfujdWppEnixF/xF+R9GvU4MP2FZEeJTidKvWqd
# LkMpBlJhew+OUP5qL9K19WuCnIxfk7rLPTw3U+IPkYvySDk19vtwI+QxYpxyvNof
# rwuH1dyEaghser0Uu7ty6KamprpMN4l8Fp/g4KdbhlR1K9YPAgMBAAGjcjBwMAkG
# A1UdEwQCMAAwDgYDVR0PAQH/BAQDAgeAMBMGA1UdJQQMMAoGCCsGAQUFBwMDMB0G
# A1UdDgQWBBSW1qcf66vowtdGJbslV+sWCzMBuDAfBgNVHSMEGDAWgBS7ywllu5L1
# Hs7j9GKF0OFiu/E8bzANBgkqhkiG9w0BAQsFAAOCAQEAs8idLEbFceRbYGCxEOFN
# BrGyl6yvF7xeiEsdlwYSzDL6BV5zBVRgaE5eAJZ3i10UZnIcHD1nFy0ymqSX4DGE
# 3XU5k2pojOZ3FoYdxk46Rd93OXeILH6wefJdNXRI7IoYAidAwnihuZ+Ps2e3mUU8
# Xzi8RAWX9OBK5dbi4rYw2jaf4RMJtlu4qNFynRWd6syqaoddXr9qhGIkoYcvGF/D
# SAxbTXxGz8qOc2GsapWBA3JtDpABABqUdPBq3kpE6Hb7I1Ygxrhrg6xB9rMyF840
# Cw0WvitJ42S6VgSU6ecCWiZN3Ms3ieLafgdFpNXQeeuW8RM7fLlnADOqfJUrQQQ+
# EzGCAeowggHmAgEBMDQwHDEaMBgGA1UEAwwRTHVtb3JhIFRlc3QgY2EgQ0ECFA8I
# afRd5qE3sdAuEgDUb44l8uCgMA0GCWCGSAFlAwQCAQUAoIGIMBkGCSqGSIb3DQEJ
# AzEMBgorBgEEAYI3AgEEMBwGCSqGSIb3DQEJBTEPFw0yNjEyMTQwNTMzMjRaMBwG
# CisGAQQBgjcCAQsxDjAMBgorBgEEAYI3AgEVMC8GCSqGSIb3DQEJBDEiBCCQ4Dpu
# tgW0b/QMuU2lit+bfBlfCUpp6inG+JnGKTFL7zANBgkqhkiG9w0BAQEFAASCAQDA
# 0haV5+93IskSX5Oci8E6jfMQqVKaum58uqZh9ML+lZka4eRsdhOuaxw7Bn6804hz
# 8DZn1P0awU2GbVcxnIaBprQKNl3jloQ65ufAz9/ifOm+rXwObB8SrLS9t4v49cCA
# fUoJxbovZHW/al43Af6BGH1mBPGlOso/oxC7/nCbG/M2yzjW9YDRg3URu1T9LRHQ
# vENMl/jZJiUg8wqcRruhJzMmRrGSjzDVniaK7ceEtbut4Yf3FcSdMBhzd0khAqEi
# n0qQmkE9YhpQmV7fKT3MdyOpltWod/g2mqUHuKfU9y9RxUjDhTK517XkzAJCVQvo
# wQ2XYfCqno+rt+i5Y5ST
# SIG # End signature block
