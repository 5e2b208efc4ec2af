// Placeholder until the exported operations land.
