// Part of every model library, so that a model whose folder holds only its
// main.cpp still makes a library.
namespace kv {
namespace model_stub {
int present = 1;
}
}  // namespace kv
