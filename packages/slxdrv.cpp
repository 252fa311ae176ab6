// Package unit of the slxdrv deliverable.
