// Keeps the resource library non-empty before any .qrc exists.
namespace kiv { int resources_anchor = 0; }
