// Chief header of the dataset layer: parameters and their form stream, the
// dataset's errors and messages, the dataset core and the query dataset.
#pragma once

#include "dataset/SolenDataset.h"
#include "dataset/SolenDatasetError.h"
#include "dataset/SolenParams.h"
