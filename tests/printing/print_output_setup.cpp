// The printing tests print as the programs do: documents come from the PDF writer.
#include <gtest/gtest.h>

#include "pdf_image/pdf_print_output.h"

namespace {

class PrintOutputEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { TvlmPDFPrintOutput::Install(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrintOutputEnvironment);

}  // namespace
