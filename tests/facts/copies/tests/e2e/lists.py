# A test's list of the pictures is a copy; its numbers (8192, 960) are its cases.
NAMES = ["Interface.JPG", "altitude.jpg", "texture.jpg"]
