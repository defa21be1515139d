/*
 * Makes the promotion panel component known to the type registry.
 */
#include "promo/PromoTypes.h"

#include "promo/VLK_CrossPromotion.h"

void RegisterPromoTypes() { engine::TypeRegistry::Register<VLK_CrossPromotion>(); }
