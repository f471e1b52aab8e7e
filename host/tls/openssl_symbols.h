// The OpenSSL functions the TLS facility calls (host/tls/openssl.cpp), one line each:
// ORVALO_SYM(result type, name, (parameter types)) for libssl, ORVALO_CRYPTO_SYM for
// libcrypto.  Included where both are defined, once for the pointers and once for their
// binding; <openssl/ssl.h> and <openssl/err.h> come first.
ORVALO_SYM(int, OPENSSL_init_ssl, (uint64_t, const OPENSSL_INIT_SETTINGS*))
ORVALO_SYM(const SSL_METHOD*, TLS_client_method, (void))
ORVALO_SYM(SSL_CTX*, SSL_CTX_new, (const SSL_METHOD*))
ORVALO_SYM(void, SSL_CTX_free, (SSL_CTX*))
ORVALO_SYM(void, SSL_CTX_set_verify, (SSL_CTX*, int, SSL_verify_cb))
ORVALO_SYM(int, SSL_CTX_set_default_verify_paths, (SSL_CTX*))
ORVALO_SYM(SSL*, SSL_new, (SSL_CTX*))
ORVALO_SYM(void, SSL_free, (SSL*))
ORVALO_SYM(int, SSL_set_fd, (SSL*, int))
ORVALO_SYM(long, SSL_ctrl, (SSL*, int, long, void*))
ORVALO_SYM(int, SSL_set1_host, (SSL*, const char*))
ORVALO_SYM(int, SSL_connect, (SSL*))
ORVALO_SYM(int, SSL_read, (SSL*, void*, int))
ORVALO_SYM(int, SSL_peek, (SSL*, void*, int))
ORVALO_SYM(int, SSL_write, (SSL*, const void*, int))
ORVALO_SYM(int, SSL_get_error, (const SSL*, int))
ORVALO_SYM(int, SSL_pending, (const SSL*))
ORVALO_SYM(int, SSL_shutdown, (SSL*))
ORVALO_CRYPTO_SYM(void, ERR_clear_error, (void))
ORVALO_CRYPTO_SYM(unsigned long, ERR_peek_error, (void))
