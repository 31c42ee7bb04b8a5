Demo scenario: the river crossing.
