#include "query/query_text.h"
#include "pivot/w_pivot.h"
