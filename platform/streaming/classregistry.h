#pragma once

#include "platform/core/exceptions.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

class TComponent;

class QWidget;

// Classes that can be created by name: the class name is the C++ class name
// (its meta-object's), looked up ignoring case. Each is made with a parent.
template <class Base, class Parent = QObject>
class TClassRegistry
{
public:
    template <class T>
    void Register()
    {
        const QString name = QString::fromLatin1(T::staticMetaObject.className());
        if (m_factories.contains(name.toUpper()))
            return;
        m_names << name;
        m_metaObjects.insert(name.toUpper(), &T::staticMetaObject);
        m_factories.insert(name.toUpper(), [](Parent *parent) -> Base * { return new T(parent); });
    }

    bool Contains(const QString &className) const { return m_factories.contains(className.toUpper()); }
    // The registered class names, in the order they were registered.
    QStringList ClassNames() const { return m_names; }
    const QMetaObject *MetaObject(const QString &className) const { return m_metaObjects.value(className.toUpper()); }

    // Raises EClassNotFound "Class X not found" for an unknown name.
    Base *Create(const QString &className, Parent *parent = nullptr) const
    {
        const auto factory = m_factories.find(className.toUpper());
        if (factory == m_factories.end())
            throw EClassNotFound(QStringLiteral("Class %1 not found").arg(className));
        return (*factory)(parent);
    }

private:
    QStringList m_names;
    QHash<QString, const QMetaObject *> m_metaObjects;
    QHash<QString, std::function<Base *(Parent *)>> m_factories;
};

// The component classes that streamed text may name as child objects.
TClassRegistry<TComponent> &RegisteredClasses();
// The control classes a form may hold, made with their parent widget.
TClassRegistry<QWidget, QWidget> &RegisteredControls();
