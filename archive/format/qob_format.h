#pragma once
// Every block layout of the QOB format in one include, for the reader and the writers.

#include "archive/format/archive_header.h"
#include "archive/format/auth_block.h"
#include "archive/format/block_constants.h"
#include "archive/format/block_header.h"
#include "archive/format/comment_block.h"
#include "archive/format/file_header.h"
#include "archive/format/header_checksum.h"
#include "archive/format/header_patch.h"
#include "archive/format/header_result.h"
#include "archive/format/marker_block.h"
#include "archive/format/old_format.h"
#include "archive/format/recovery_block.h"
#include "archive/format/subblock.h"
