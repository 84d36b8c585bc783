// Where objects report what they could not draw (a broken picture, say) while a page is
// drawn: the page drawing installs a sink that forwards to the report's error list.
#pragma once

#include <functional>
#include <string>

class TvlmDrawingProblems {
  public:
    using Sink = std::function<void(const std::string&)>;
    // Reports a message to the innermost installed sink; dropped when there is none.
    static void Report(const std::string& message);

    // Installs a sink for its lifetime.
    class Scope {
      public:
        explicit Scope(Sink sink);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        Sink previous_;
    };

  private:
    static Sink& Current();
};
