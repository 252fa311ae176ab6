// Package unit of the slxcore deliverable.
