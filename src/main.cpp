// Joins the host and the app. Replaced by the host's entry once it exists.
int main() { return 0; }
