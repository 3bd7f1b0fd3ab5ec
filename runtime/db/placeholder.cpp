// Placeholder until this tier has its first source file.
