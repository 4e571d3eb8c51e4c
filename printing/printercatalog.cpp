/*
 * Gives out the printer catalogue: a replacement set through SetPrinterCatalog while one is held,
 * otherwise one system catalogue made on the first call and shared from then on.
 */
#include "printing/printercatalog.h"

#include "printing/systemprinters.h"

namespace {

std::shared_ptr<TPrinterCatalog> &replacement()
{
    static std::shared_ptr<TPrinterCatalog> catalog;
    return catalog;
}

} // namespace

std::shared_ptr<TPrinterCatalog> PrinterCatalog()
{
    if (replacement())
        return replacement();
    static const auto system = std::make_shared<TSystemPrinterCatalog>();
    return system;
}

std::shared_ptr<TPrinterCatalog> SetPrinterCatalog(std::shared_ptr<TPrinterCatalog> catalog)
{
    return std::exchange(replacement(), std::move(catalog));
}
