// Chief header of the dataset layer: parameters and their form stream, the
// dataset's errors and messages, the dataset core, the query dataset, the
// blob stream and the stored-procedure dataset.
#pragma once

#include "dataset/SolenDataset.h"
#include "dataset/SolenDatasetBlob.h"
#include "dataset/SolenDatasetError.h"
#include "dataset/SolenParams.h"
#include "dataset/SolenStoredProc.h"
