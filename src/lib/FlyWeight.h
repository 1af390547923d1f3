// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

/** Base of every entry of the image cache: a name. */
class FlyWeightNodeBase
{
public:
    explicit FlyWeightNodeBase (const juce::String& nodeName)
        : name (nodeName)
    {
    }

    virtual ~FlyWeightNodeBase() = default;

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (FlyWeightNodeBase)
};

/** A leaf of the image cache: one named image. */
class FlyWeightObj : public FlyWeightNodeBase
{
public:
    FlyWeightObj (const juce::String& objName, const juce::Image& objImage)
        : FlyWeightNodeBase (objName),
          image (objImage)
    {
    }

    juce::Image image;
};

/** An inner node of the image cache: named children (inner nodes and images) and a count of the
    users that keep it alive.

    Every operation takes the cache's one lock (a node is only ever reached through the cache), so
    nodes may be used from any thread. A node pointer stays valid while its count is held (see
    FlyWeight::getAndRetainNode), or while the caller holds FlyWeight::getLock().
*/
class FlyWeightNode : public FlyWeightNodeBase
{
public:
    FlyWeightNode (const juce::String& nodeName, FlyWeightNode* parentNode, juce::CriticalSection& cacheLock);

    /** The inner node at the '/'-separated `path` below this one, created (count 0) where
        missing. An empty path names a child with an empty name. */
    FlyWeightNode* getNode (const juce::String& path);

    /** The inner child named `childName`, or nullptr. */
    FlyWeightNode* findChildNode (const juce::String& childName) const;

    /** The image stored under `objName` in this node; a null image when there is none. Images are
        shared by reference count, so the answer stays valid after the node is gone. */
    juce::Image getObj (const juce::String& objName) const;

    /** Stores `image` under `objName`, replacing an image of that name. */
    void addObj (const juce::String& objName, const juce::Image& image);

    /** One more user. */
    void retain();

    /** One user fewer. When no user is left, the node removes itself from its parent and is
        deleted with everything below it: the caller must not use it afterwards. The root is never
        deleted this way. */
    void release();

    int getCount() const;
    int getNumChildren() const;
    FlyWeightNode* getParent() const noexcept { return parent; }

private:
    int count = 0;
    juce::OwnedArray<FlyWeightNodeBase> children;
    FlyWeightNode* parent;
    juce::CriticalSection& lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlyWeightNode)
};

/** The process-wide cache of skin images, a tree under the root "P4EDRoot": groups of images
    addressed by '/'-separated node paths, each image by its name inside one node.

    One lock guards the whole tree, for lookups and insertions alike.
*/
class FlyWeight
{
public:
    FlyWeight();
    ~FlyWeight();

    JUCE_DECLARE_SINGLETON (FlyWeight, false)

    /** The node at `path` below the root, created where missing. */
    FlyWeightNode* getNode (const juce::String& path);

    /** The node at `path` (created where missing) with one more user. Pair with releaseNode. */
    FlyWeightNode* getAndRetainNode (const juce::String& path);

    /** One user fewer for the node at `path`; see FlyWeightNode::release. Nothing happens when
        there is no such node. */
    void releaseNode (const juce::String& path);

    /** The lock of the whole tree; hold it to keep a node pointer valid across several calls. */
    juce::CriticalSection& getLock() noexcept { return lock; }

    FlyWeightNode& getRoot() noexcept { return *root; }

    static constexpr const char* rootName = "P4EDRoot";

private:
    juce::CriticalSection lock;
    std::unique_ptr<FlyWeightNode> root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlyWeight)
};
