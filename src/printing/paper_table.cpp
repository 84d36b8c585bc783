#include "printing/paper_table.h"
