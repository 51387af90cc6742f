// Nothing of its own: the file that vk_test_headers, the precompiled
// GoogleTest headers every test program reuses, is built from.
