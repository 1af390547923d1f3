// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FlyWeight.h"

#include "Utilities.h"

// Each node keeps a reference to the cache's one lock, not a lock of its own, so locking any node
// locks the whole tree.
FlyWeightNode::FlyWeightNode (const juce::String& nodeName, FlyWeightNode* parentNode, juce::CriticalSection& cacheLock)
    : FlyWeightNodeBase (nodeName),
      parent (parentNode),
      lock (cacheLock)
{
    children.ensureStorageAllocated (8);
}

FlyWeightNode* FlyWeightNode::findChildNode (const juce::String& childName) const
{
    const juce::ScopedLock sl (lock);

    // The dynamic_cast skips images, so an image and an inner node may share a name and only the
    // node is found.
    for (auto* child : children)
        if (auto* node = dynamic_cast<FlyWeightNode*> (child); node != nullptr && node->getName() == childName)
            return node;

    return nullptr;
}

FlyWeightNode* FlyWeightNode::getNode (const juce::String& path)
{
    // JUCE's CriticalSection is re-entrant, so the nested findChildNode calls take this lock again
    // without blocking.
    const juce::ScopedLock sl (lock);
    juce::StringArray pieces;
    Utilities::SplitString (pieces, path, '/');

    auto* node = this;

    for (const auto& piece : pieces)
    {
        auto* next = node->findChildNode (piece);

        // A missing piece is created with count 0, no children, and the same lock.
        if (next == nullptr)
            next = static_cast<FlyWeightNode*> (node->children.add (new FlyWeightNode (piece, node, lock)));

        node = next;
    }

    return node;
}

juce::Image FlyWeightNode::getObj (const juce::String& objName) const
{
    const juce::ScopedLock sl (lock);

    for (auto* child : children)
        if (auto* obj = dynamic_cast<FlyWeightObj*> (child); obj != nullptr && obj->getName() == objName)
            return obj->image;

    return {};
}

void FlyWeightNode::addObj (const juce::String& objName, const juce::Image& image)
{
    const juce::ScopedLock sl (lock);

    // Walks backwards so that a removal does not skip the next entry; every image of that name is
    // deleted by the OwnedArray, and inner nodes of that name stay.
    for (int i = children.size(); --i >= 0;)
        if (auto* obj = dynamic_cast<FlyWeightObj*> (children[i]); obj != nullptr && obj->getName() == objName)
            children.remove (i);

    children.add (new FlyWeightObj (objName, image));
}

void FlyWeightNode::retain()
{
    const juce::ScopedLock sl (lock);
    ++count;
}

void FlyWeightNode::release()
{
    const juce::ScopedLock sl (lock);

    // A node fetched with getNode and never retained has count 0, so a single release removes it.
    if (--count > 0)
        return;

    if (parent == nullptr)
    {
        jassertfalse; // the root lives as long as the cache
        count = 0;
        return;
    }

    // The ScopedLock refers to the cache's lock, not to this node, so leaving the function after
    // the deletion touches only the cache.
    parent->children.removeObject (this); // deletes this node and everything below it
}

int FlyWeightNode::getCount() const
{
    const juce::ScopedLock sl (lock);
    return count;
}

int FlyWeightNode::getNumChildren() const
{
    const juce::ScopedLock sl (lock);
    return children.size();
}

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (FlyWeight)

FlyWeight::FlyWeight()
    : root (std::make_unique<FlyWeightNode> (rootName, nullptr, lock))
{
}

FlyWeight::~FlyWeight()
{
    const juce::ScopedLock sl (lock);
    root.reset();
    clearSingletonInstance();
}

FlyWeightNode* FlyWeight::getNode (const juce::String& path) { return root->getNode (path); }

FlyWeightNode* FlyWeight::getAndRetainNode (const juce::String& path)
{
    // The lock spans the lookup and retain(): between them a new count-0 node could be removed by
    // another thread's releaseNode.
    const juce::ScopedLock sl (lock);
    auto* node = root->getNode (path);
    node->retain();
    return node;
}

void FlyWeight::releaseNode (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    juce::StringArray pieces;
    Utilities::SplitString (pieces, path, '/');

    auto* node = root.get();

    // Unlike getNode, this walk creates nothing: a missing piece returns with no count changed.
    for (const auto& piece : pieces)
        if ((node = node->findChildNode (piece)) == nullptr)
            return;

    node->release();
}
