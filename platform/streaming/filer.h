#pragma once

#include "platform/streaming/classregistry.h"
#include "platform/streaming/objectstream.h"
#include "platform/streaming/persistent.h"

// Writes a component, with its published properties and the children its
// GetChildren lists, as an object-stream tree.
class TWriter
{
public:
    static StreamObject WriteComponent(const TComponent &component);
    static std::vector<StreamProperty> WriteProperties(const TPersistent &instance);
};

// Reads an object-stream tree into an existing root component. A property or
// child object that cannot be read is handed to Error: when Error says it is
// handled the reader skips it and goes on; otherwise the error is raised.
class TReader
{
public:
    explicit TReader(const TClassRegistry<TComponent> &classes = RegisteredClasses());
    virtual ~TReader() = default;

    // The class and component names of the root in the stream are not checked.
    void ReadRootComponent(TComponent &root, const StreamObject &object);
    void ReadProperties(TPersistent &instance, const std::vector<StreamProperty> &properties);

protected:
    virtual bool Error(const QString &message);

private:
    void ReadProperty(TPersistent &instance, const StreamProperty &property);
    void ReadChild(TComponent &root, TComponent &parent, const StreamObject &object);
    void ReadCollection(TCollection &collection, const StreamValue &value);

    const TClassRegistry<TComponent> &m_classes;
};
