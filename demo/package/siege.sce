Demo scenario: siege of the keep.
