// Translation unit for targets that carry only precompiled headers or whole archives.
