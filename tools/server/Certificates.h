#pragma once
// The stand-in's own authority and its server certificate for 127.0.0.1 and localhost, made once
// in the data folder (ca.pem, server.pem, server-key.pem) and reused after.
#include <string>

// Ensures the three files exist in `folder`; false (with `error`) when they cannot be made.
bool EnsureCertificates(const std::string& folder, std::string& error);
