// Base of the named things a geode draws with: skeletons (meshes),
// materials and textures. Geodes and nodes hold them through KxSharedPtr.
#pragma once

#include <base/NerqUnicodeString.h>

enum KxModelEntityType {
    ET_SKELETON = 1,
    ET_MATERIAL = 2,
    ET_TEXTURE = 3,
};

class KxModelEntity {
public:
    explicit KxModelEntity(NerqUnicodeString name = NerqUnicodeString()) : m_strName(std::move(name)) {}
    virtual ~KxModelEntity() = default;
    virtual KxModelEntityType GetType() const = 0;
    virtual const NerqUnicodeString& GetName() const { return m_strName; }
    void SetName(const NerqUnicodeString& name) { m_strName = name; }

protected:
    KxModelEntity(const KxModelEntity&) = default;
    KxModelEntity& operator=(const KxModelEntity&) = default;

private:
    NerqUnicodeString m_strName;
};
