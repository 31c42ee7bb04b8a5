Demo scenario: the long march.
