# Game data built from sources under assets/ (filled in as the data arrives).
