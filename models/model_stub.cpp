// Keeps each model library non-empty while its generated code is being built.
namespace kv {
namespace model_stub {
int present = 1;
}
}  // namespace kv
