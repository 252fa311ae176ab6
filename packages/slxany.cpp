// Package unit of the slxany deliverable.
