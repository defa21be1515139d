"""The gameplay scene generator: one module per part of the scene, one per level."""
