// A system library opened when it is first needed rather than at start-up: most messages need
// no calendar, Outlook or OpenPGP reader, no digest and no analysis, and loading those libraries
// (and all they load in turn) took far longer than showing a small message.
#pragma once

namespace quorlen {

class SharedLibrary {
  public:
    // Opens the library by its shared object name (libgsf-1.so.114), as the loader would.
    explicit SharedLibrary(const char* soname);
    // The library stays loaded for the rest of the run: the functions bound from it are kept
    // in process-wide tables, and some libraries register exit handlers.
    ~SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }

    // Points `function` at the library's symbol `name` (or one of the libraries it loaded);
    // false, and a null `function`, when there is none.
    template <typename Function>
    bool Bind(const char* name, Function*& function) const {
        function = reinterpret_cast<Function*>(Address(name));
        return function != nullptr;
    }

  private:
    void* Address(const char* name) const;

    void* handle_;
};

}  // namespace quorlen

// A table of a library's functions, each member named and typed as the function it holds:
//   #define GSF_FUNCTIONS(X) X(gsf_init) X(gsf_input_size)
//   struct Gsf { GSF_FUNCTIONS(QUORLEN_LIBRARY_MEMBER) };
//   bool bound = true GSF_FUNCTIONS(QUORLEN_LIBRARY_BIND);  // with `library` and `table` in scope
#define QUORLEN_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define QUORLEN_LIBRARY_BIND(name) &&library.Bind(#name, table.name)
